#include "controls_resources.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser requires; it keeps the pictures linked in
// when the controls come from a static library.
static void InitControlsResources() { Q_INIT_RESOURCE(controls); }

void EnsureControlsResources() {
    static const bool done = (InitControlsResources(), true);
    (void)done;
}
