// The body of the worker: one whole update run.
#include "lang/messages.h"
#include "platform/text.h"
#include "run/exec.h"

void TExec::Execute() {
  FilenameLOG = u"update_" + MakeRunStamp() + u".log";
  FileCopied = 0;
  FormUpdater.Allowclose = true;
  Log(MessageText(65132) + IntToText(FileCopied));
  Log(MessageText(65143) + u"\r\n");
}
