// The temporary working directory fixture.
#include "support/temp_workdir.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

// Switches process-wide state for the life of the object, so nested instances must end in reverse
// order. The old values are read in the initialisers, before the body replaces them.
TempWorkDir::TempWorkDir()
    : previousWorkDir_(QDir::currentPath()),
      hadDataHome_(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
      previousDataHome_(qgetenv("XDG_DATA_HOME")) {
  if (!dir_.isValid() || !QDir::setCurrent(dir_.path())) std::abort();
  qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.path() + QStringLiteral("/data")));
}

TempWorkDir::~TempWorkDir() {
  QDir::setCurrent(previousWorkDir_);
  // An unset variable is not the same as an empty one.
  if (hadDataHome_) {
    qputenv("XDG_DATA_HOME", previousDataHome_);
  } else {
    qunsetenv("XDG_DATA_HOME");
  }
}

QString TempWorkDir::path() const {
  return dir_.path();
}
