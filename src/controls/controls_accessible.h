#pragma once
// Makes the self-drawn controls readable by assistive technology: the coloured static's text,
// the skinned button's role, state and caption, the balloon's messages. Idempotent.
void InstallControlsAccessibility();
