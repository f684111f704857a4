/*
 * Implements the library's configuration and update records. Each DefineFields calls TBaseObject's
 * first, then declares its fields in a fixed order under their stored names, with a stored
 * condition that leaves default values out. TAppCfgInfo::LoadDefaults fills names and folders from
 * the running program and the parameters from /proc/self/cmdline. TProductUpdateInfo allocates its
 * four lists at construction and declares them as kept fields, so the accessors always have a list
 * to return.
 */
#include "base/objects/ConfigRecords.h"

#include <fstream>
#include <iterator>

#include "base/AppPaths.h"
#include "base/DateTime.h"

namespace base {
namespace {

// The program's parameters (without the program itself), joined by ";".
std::string ProgramParameters() {
  // /proc/self/cmdline holds each argument followed by '\0'. If it cannot be read, all is empty,
  // find gives npos and the result is an empty string.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string joined;
  size_t start = all.find('\0');
  bool first = true;
  // Parsing starts after the first '\0', which skips the program itself. For "prog\0a\0b\0" (9
  // bytes), start 4 gives "a", start 6 gives "b", and at start 8 the test 9 < 9 fails, so the
  // final '\0' adds no empty parameter; an empty argument in the middle gives ";;".
  while (start != std::string::npos && start + 1 < all.size()) {
    size_t end = all.find('\0', start + 1);
    std::string parameter = all.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    joined += (first ? "" : ";") + parameter;
    first = false;
    start = end;
  }
  return joined;
}

}  // namespace

bool TAppCfgInfo::LoadDefaults() {
  // substr keeps the whole name when it is 8 characters or fewer.
  ShortName = GetAppName().substr(0, 8);
  FolderHost = GetAppDir();
  // "HELP/" and "DATA/" are appended to FolderHost with no separator added.
  FolderHelp = FolderHost + "HELP/";
  HelpExt = "HLP";
  FolderData = FolderHost + "DATA/";
  Params = ProgramParameters();
  return true;
}

void TAppCfgInfo::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  // Every string field here is stored only when it is not empty.
  auto text = [&](std::string_view name, std::string& field) {
    fields.Value(name, FieldKind::String, field, !field.empty());
  };
  text("AppName", AppName);
  text("AppTitle", AppTitle);
  // The stored name stays "FFolderHost" though the member is FolderHost; the stream form depends
  // on this string.
  text("FFolderHost", FolderHost);
  text("FolderHelp", FolderHelp);
  text("HelpExt", HelpExt);
  text("FolderData", FolderData);
  text("ModulePath", ModulePath);
  text("ReportPath", ReportPath);
  text("QueryPath", QueryPath);
  text("DefaultPath", DefaultPath);
  text("AboutBmp", AboutBmp);
  text("Network", Network);
  // ExitPrompt defaults to true, so it is written only when false; reading a stream without it
  // leaves it true.
  fields.Value("ExitPrompt", FieldKind::Boolean, ExitPrompt, !ExitPrompt);
  text("Personal", Personal);
}

void TAppCfgParams::AssignTo(TPersistent& dest) const {
  // The destination, whatever its type, is assigned from the parameter list; FParams is never null
  // because the constructor creates it.
  dest.Assign(*FParams);
}

void TAppCfgParams::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  // The stored condition is true, so the list is written even when empty; its stored name is the
  // literal given here.
  FieldDeclarer(mode, visitor).KeptObject("参数表", FieldKind::StringList, FParams, true);
}

void TFileUpdateInfo::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  fields.Value("SrcFileName", FieldKind::String, SrcFileName, !SrcFileName.empty());
  fields.Value("DstFileName", FieldKind::String, DstFileName, !DstFileName.empty());
  fields.Value("Mode", FieldKind::UInt8, Mode, Mode != 0);
  fields.Value("SrcSize", FieldKind::Integer, SrcSize, SrcSize != 0);
  // SrcDate uses the Time kind, which reads and writes as a date the same way DateTime does.
  fields.Value("SrcDate", FieldKind::Time, SrcDate, SrcDate != 0);
  fields.Value("SrcVer", FieldKind::String, SrcVer, !SrcVer.empty());
}

void TRegUpdateInfo::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  fields.Value("Path", FieldKind::String, Path, !Path.empty());
  fields.Value("KeyName", FieldKind::String, KeyName, !KeyName.empty());
  fields.Value("KeyType", FieldKind::Integer, KeyType, KeyType != 0);
  // KeyValue is left out only when IsNull reports true.
  fields.Value("KeyValue", FieldKind::Variant, KeyValue, !KeyValue.IsNull());
  fields.Value("Mode", FieldKind::UInt8, Mode, Mode != 0);
}

// ProdDate starts at Now(), so a stream without ProdDate leaves the time of construction; the
// lists are created here so the accessors never dereference null.
TProductUpdateInfo::TProductUpdateInfo()
    : ProdDate(Now()),
      FFiles(std::make_unique<TStoredStrList>()),
      FRegs(std::make_unique<TStoredStrList>()),
      FWebPage(std::make_unique<TOwnedStringList>()),
      FObjNames(std::make_unique<TOwnedStringList>()) {}

void TProductUpdateInfo::DefineFields(FieldMode mode, FieldVisitor& visitor) {
  TBaseObject::DefineFields(mode, visitor);
  FieldDeclarer fields(mode, visitor);
  auto text = [&](std::string_view name, std::string& field) {
    fields.Value(name, FieldKind::String, field, !field.empty());
  };
  text("ProdName", ProdName);
  text("ProdVer", ProdVer);
  text("AppHome", AppHome);
  text("MainProgram", MainProgram);
  text("UIL", UIL);
  text("DownServer", DownServer);
  fields.Value("ProdDate", FieldKind::Time, ProdDate, ProdDate != 0);
  // The lists are kept: the accessors promise one whatever a stream held.
  fields.KeptObject("Files", FieldKind::ObjectList, FFiles, FFiles->Count() > 0);
  fields.KeptObject("Regs", FieldKind::ObjectList, FRegs, FRegs->Count() > 0);
  fields.KeptObject("WebPage", FieldKind::StringList, FWebPage, FWebPage->Count() > 0);
  fields.KeptObject("ObjNames", FieldKind::StringList, FObjNames, FObjNames->Count() > 0);
}

}  // namespace base
