// The program's start and its window: the command-line readers, the headless
// relaunch, the log, crash reports, the renderer choice with its fallback, the
// window shell on GLFW with its two OpenGL renderers, the window's style and
// theme, the application state and the per-frame update with its panels.
//
// Everything that touches the application state or the GUI toolkit runs on
// the window thread. The log and the crash reports may be written from any
// thread; the current-renderer cell and the exit status cell are shared.
#pragma once

#include "kestro/app/cli.h"
#include "kestro/app/crash.h"
#include "kestro/app/frame.h"
#include "kestro/app/panels.h"
#include "kestro/app/renderer.h"
#include "kestro/app/runner.h"
#include "kestro/app/shell.h"
#include "kestro/app/state.h"
#include "kestro/app/theme.h"
#include "kestro/app/widgets.h"
