#pragma once
// Registers the controls' embedded pictures (":/PNG/195" ... ":/PNG/198"); safe to call often.
void EnsureControlsResources();
