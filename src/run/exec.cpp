/*
 * Each channel puts its text in Messa and runs the matching UI-thread method through Synchronize,
 * which waits for it, so Messa is read before the next write.
 */
#include "run/exec.h"

TExec::TExec(TUpdaterWindow& _FormUpdater) : FormUpdater(_FormUpdater) {
  FreeOnTerminate = true;
}

void TExec::ChBottom(const std::u16string& text) {
  Messa = text;
  Synchronize([this] { DisplayLabelBottom(); });
}

void TExec::Log(const std::u16string& text) {
  Messa = text;
  Synchronize([this] { AddLog(); });
  WriteLogFile(text);
}

void TExec::Shwmess(const std::u16string& text) {
  Messa = text;
  Synchronize([this] { Showmessa(); });
}

void TExec::ShowProgress(const TFileProgress& progress) {
  // Capturing by reference holds because Synchronize returns only after the call ends.
  Synchronize([&] { FormUpdater.ShowFileProgress(progress); });
}

void TExec::DisplayLabelBottom() { FormUpdater.SetStatusText(Messa); }

void TExec::AddLog() { FormUpdater.AppendLogLine(Messa); }

void TExec::Showmessa() { FormUpdater.ShowMessageBox(Messa); }
