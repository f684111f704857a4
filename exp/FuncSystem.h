// Built-in functions that reach the system: disk space, memory, the tick count, dialogs
// (through base/Dialogs.h, so they work headless and in the GUI), hints, folder macros,
// the registry and starting programs. They report failure through their values.
#pragma once

#include <functional>
#include <string>

#include "exp/FuncConversion.h"

namespace expr {

// "DiskFree", "DiskSize" of drive number P1: 0 is the current folder's file system and 3
// (C:) the root file system; other drives do not exist here and give -1.
class TExp_DiskFree : public TN1Function {
  EXP_CLASS(TExp_DiskFree)
 public:
  void Calc() override;
};

class TExp_DiskSize : public TN1Function {
  EXP_CLASS(TExp_DiskSize)
 public:
  void Calc() override;
};

// Free bytes of the memory allocator's heap.
class TExp_Mem : public TI0Function {
  EXP_CLASS(TExp_Mem)
 public:
  void Calc() override;
};

// Milliseconds since the system started, wrapping at 32 bits.
class TExp_TickCount : public TI0Function {
  EXP_CLASS(TExp_TickCount)
 public:
  void Calc() override;
};

// Input box: caption, prompt, [default text].
class TExp_Input : public TStrFunction {
  EXP_CLASS(TExp_Input)
 public:
  int MinArgs() const override { return 2; }
  int ExtraArgs() const override { return 1; }
  void Calc() override;
};

// A message box for a non-empty text; otherwise one pass of pending hand-overs.
class TExp_Display : public TStrFunction {
  EXP_CLASS(TExp_Display)
 public:
  int MinArgs() const override { return 0; }
  int ExtraArgs() const override { return 1; }
  void Calc() override;
};

// OK/Cancel question; true for OK.
class TExp_Sure : public TExp_ToBool {
  EXP_CLASS(TExp_Sure)
 public:
  void Calc() override;
};

// The text as a hint, with an optional progress position and maximum.
class TExp_Hint : public TStrFunction {
  EXP_CLASS(TExp_Hint)
 public:
  int ExtraArgs() const override { return 2; }
  void Calc() override;
};

// Folder macros ("<DESKTOP>") expanded; made a full path unless P2 is false.
class TExp_ExpandEDS : public TStrFunction {
  EXP_CLASS(TExp_ExpandEDS)
 public:
  int ExtraArgs() const override { return 1; }
  void Calc() override;
};

// The folder of one macro name; empty for a name not in the table.
class TExp_ExpressDir : public TStrFunction {
  EXP_CLASS(TExp_ExpressDir)
 public:
  void Calc() override;
};

// Reads (two arguments) or writes (three) a string value of the registry.
class TExp_RegValue : public TStrFunction {
  EXP_CLASS(TExp_RegValue)
 public:
  int MinArgs() const override { return 2; }
  int ExtraArgs() const override { return 1; }
  void Calc() override;
};

// Opens the file P1 with the parameters P2; the shell's result code.
class TExp_Exec : public TP2Function {
  EXP_CLASS(TExp_Exec)
 public:
  int ExtraArgs() const override { return 1; }
  void Calc() override;
};

// Runs the command line P1 + " " + P2 and waits until it ends; true when it started.
class TExp_Wait : public TExp_Exec {
  EXP_CLASS(TExp_Wait)
 public:
  bool CheckType() override;
  void Calc() override;
};

// Opens P1 with no parameters; the shell's result code.
class TExp_Open : public TFunction {
  EXP_CLASS(TExp_Open)
 public:
  void Calc() override;
};

// A program's hint display: text, progress position (-1 text only, below -1 no progress
// bar) and maximum (0 or less keeps the current one).
using THintHandler = std::function<void(const std::string& text, int position, int maximum)>;

// Installs the program's hint display; an empty handler makes hints the application hint.
void SetHintHandler(THintHandler handler);
// The last hint shown while no handler was installed.
const std::string& ApplicationHint();

}  // namespace expr
