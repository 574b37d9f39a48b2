/*
 * Defines the process's one shared state record, zero-initialised before main runs.
 */
#include "app/state.h"

ApplicationState App{};
