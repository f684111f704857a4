// The ready-made persistent records of the base library: the application configuration
// record, the parameter table and the update descriptions for files, registry values
// and whole products. Their stored names, kinds and defaults fix their stored form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/objects/BaseObject.h"
#include "base/objects/OwnedStringList.h"
#include "base/objects/StoredStrList.h"
#include "base/Variant.h"

namespace base {

class TAppCfgInfo : public TBaseObject {
  NIMBREL_CLASS(TAppCfgInfo, TBaseObject)

  std::string AppName;
  std::string AppTitle;
  std::string FolderHost;  // stored as "FFolderHost"
  std::string FolderHelp;
  std::string HelpExt;
  std::string FolderData;
  std::string ModulePath;
  std::string ReportPath;
  std::string QueryPath;
  std::string DefaultPath;
  std::string AboutBmp;
  std::string Network;
  bool ExitPrompt = true;  // stored only when false
  std::string Personal;
  // Not stored: the program's name cut to 8 characters, and the command-line
  // parameters joined by ";".
  std::string ShortName;
  std::string Params;

  // Fills the program's folders and names from the running program; returns true.
  // Folders end with "/": FolderHost is the program's folder, FolderHelp and FolderData
  // its "HELP/" and "DATA/"; HelpExt is "HLP".
  virtual bool LoadDefaults();

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;
};

class TAppCfgParams : public TBaseObject {
  NIMBREL_CLASS(TAppCfgParams, TBaseObject)

  TAppCfgParams() : FParams(std::make_unique<TOwnedStringList>()) {}
  TOwnedStringList& Params() const { return *FParams; }

  // Any destination is assigned from the parameter list.
  void AssignTo(TPersistent& dest) const override;
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;

 private:
  std::unique_ptr<TOwnedStringList> FParams;
};

class TFileUpdateInfo : public TBaseObject {
  NIMBREL_CLASS(TFileUpdateInfo, TBaseObject)

  std::string SrcFileName;
  std::string DstFileName;
  uint8_t Mode = 0;
  int32_t SrcSize = 0;
  double SrcDate = 0;
  std::string SrcVer;

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;
};

class TRegUpdateInfo : public TBaseObject {
  NIMBREL_CLASS(TRegUpdateInfo, TBaseObject)

  std::string Path;
  std::string KeyName;
  int32_t KeyType = 0;
  Variant KeyValue;
  uint8_t Mode = 0;

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;
};

// "Files" and "Regs" carry TFileUpdateInfo and TRegUpdateInfo records as the objects of
// their strings.
class TProductUpdateInfo : public TBaseObject {
  NIMBREL_CLASS(TProductUpdateInfo, TBaseObject)

  TProductUpdateInfo();

  std::string ProdName;
  std::string ProdVer;
  std::string AppHome;
  std::string MainProgram;
  std::string UIL;
  std::string DownServer;
  double ProdDate = 0;  // the current date and time at construction

  TStoredStrList& Files() const { return *FFiles; }
  TStoredStrList& Regs() const { return *FRegs; }
  TOwnedStringList& WebPage() const { return *FWebPage; }
  TOwnedStringList& ObjNames() const { return *FObjNames; }

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override;

 private:
  std::unique_ptr<TStoredStrList> FFiles;
  std::unique_ptr<TStoredStrList> FRegs;
  std::unique_ptr<TOwnedStringList> FWebPage;
  std::unique_ptr<TOwnedStringList> FObjNames;
};

}  // namespace base
