// Test fixture: a fresh working directory and per-user data folder, both restored afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Makes a fresh temporary folder the working directory (files by bare name land there) and
// points XDG_DATA_HOME at its "data" subfolder (not created, as on a first run). The old
// working directory and XDG_DATA_HOME come back on destruction.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  QString path() const;

 private:
  QTemporaryDir dir_;
  QString previousWorkDir_;
  bool hadDataHome_;
  QByteArray previousDataHome_;
};
