#pragma once

#include "platform/file_area.h"
#include "shell/main_shell.h"

// Reads a language catalogue from the storage directory, else from the bundle; an empty
// document when neither holds it or it does not parse.
QDomDocument read_local_catalogue(const Files& files, const QString& relative);

// A start-up without network steps: the language catalogues from local copies, then home.
Main::Startup local_startup(const Files& files);
