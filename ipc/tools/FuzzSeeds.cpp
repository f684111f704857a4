// Writes the seeds of the receive-path fuzz target (ipc/fuzz/ReceiveDatagram.cpp): packets
// whose OBJ holds objects of the classes the program registers, bare and in envelopes,
// and damaged copies of their object streams. The attached object travels compressed,
// which byte mutations of a datagram almost never get through, so the object reader is
// reached from these seeds and the target's own mutator.
//
//   ipc_fuzz_seeds DIRECTORY      (ipc/fuzz/corpus/ReceiveDatagram)
//
// The output depends on nothing but this program, so running it again rewrites the same
// files.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/ClassRegistry.h"
#include "base/objects/ConfigRecords.h"
#include "base/objects/ListContainer.h"
#include "base/Lists.h"
#include "base/objects/Persistence.h"
#include "base/objects/StoredStrList.h"
#include "base/objects/Stream.h"
#include "exp/FunctionList.h"
#include "exp/Translator.h"
#include "exp/Variables.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "platform/MailSlotEnvelope.h"

namespace {

std::string StreamOf(const base::TBaseObject& object) {
  base::TMemoryStream stream;
  base::SaveObject(stream, &object);
  return stream.Bytes();
}

expr::TExpressionPtr Compiled(const std::string& text) {
  expr::TExpressionPtr tree = expr::CompileExp(text);
  if (!tree) {
    std::cerr << "does not compile: " << text << '\n';
    std::exit(1);
  }
  return tree;
}

// ---------------------------------------------------------------- the objects

std::string VariableList() {
  expr::TVarList list;
  expr::SetCurrentVarList(&list);
  for (const char* text : {"x := 2", "name := 'Nimbrel'", "VarDef('y', x * 10 + Len(name))",
                           "ratio := 1 / 3.0", "flag := Yes", "when := ToTime('12:30:00')"})
    Compiled(text)->Evaluate(-1);
  expr::SetCurrentVarList(expr::GlobalVars());
  return StreamOf(list);
}

std::string Tree(const std::string& text) {
  return StreamOf(*Compiled(text));
}

std::string AppConfig() {
  base::TAppCfgInfo info;
  info.AppName = "nimbrel";
  info.AppTitle = "Nimbrel";
  info.FolderHost = "/opt/nimbrel/";
  info.FolderData = "/opt/nimbrel/DATA/";
  info.HelpExt = "HLP";
  info.Network = "LAN";
  info.ExitPrompt = false;
  return StreamOf(info);
}

std::string AppParams() {
  base::TAppCfgParams params;
  params.Params().Add("Mode=dial");
  params.Params().Add("Line=ttyS0");
  return StreamOf(params);
}

std::unique_ptr<base::TFileUpdateInfo> FileUpdate() {
  auto file = std::make_unique<base::TFileUpdateInfo>();
  file->SrcFileName = "nimbrel.exe";
  file->DstFileName = "nimbrel";
  file->Mode = 2;
  file->SrcSize = 123456;
  file->SrcDate = 45000.5;
  file->SrcVer = "2.1";
  return file;
}

std::unique_ptr<base::TRegUpdateInfo> RegUpdate() {
  auto reg = std::make_unique<base::TRegUpdateInfo>();
  reg->Path = "Software/Nimbrel";
  reg->KeyName = "Line";
  reg->KeyType = 1;
  reg->KeyValue.type = base::varString;
  reg->KeyValue.text = "ttyS0";
  reg->Mode = 1;
  return reg;
}

std::string ProductUpdate() {
  base::TProductUpdateInfo product;
  product.ProdName = "Nimbrel";
  product.ProdVer = "2.1";
  product.ProdDate = 45000;
  product.DownServer = "updates";
  product.Files().AddObject("nimbrel", FileUpdate().release());
  product.Regs().AddObject("line", RegUpdate().release());
  product.WebPage().Add("index.html");
  product.ObjNames().Add("Main");
  return StreamOf(product);
}

std::string StoredList() {
  base::TStoredStrList list;
  list.SetAutoItemCaption(true);
  list.AddObject("one", expr::IntConst(1).release());
  list.AddObject("none", nullptr);
  list.AddObject("text", expr::StrConst("two").release());
  return StreamOf(list);
}

// A bare list record of a plain list or a stack, items at some positions only.
std::string PlainList(bool stack) {
  std::unique_ptr<base::TList> list =
      stack ? std::make_unique<base::TStack>(true) : std::make_unique<base::TList>(true);
  list->Add(expr::IntConst(7).release());
  list->Add(nullptr);
  list->Add(FileUpdate().release());
  base::TListContainer container;
  container.Attach(list.get());
  return StreamOf(container);
}

std::string CarriedPacket() {
  ipc::TNotifyPacket packet;
  packet.Dispatcher = "PC1";
  packet.MsgId = 4132;
  packet.MSG = "inner";
  packet.OBJ = ipc::ObjectToText(FileUpdate().get(), true);
  return StreamOf(packet);
}

// A node of every registered expression class, with two constant arguments.
std::vector<std::pair<std::string, std::string>> EveryExpressionClass() {
  // The bases registered beside the operators and functions.
  std::vector<expr::TExpressionClass> classes;
  for (const char* name : {"TExpression", "TFunction", "TP2Function", "TI0Function", "TN1Function",
                           "TMathFunction", "TStrFunction", "TExp_MathCalc", "TExp_Boolean"})
    classes.push_back(base::GetClass(name));
  for (int op = 0; op < expr::kOperatorCount; ++op)
    classes.push_back(expr::ExpTranslator()->OpClass(static_cast<expr::TExpOperator>(op)));
  const expr::TFunctionList& functions = expr::ExpTranslator()->Functions();
  for (int i = 0; i < functions.Count(); ++i)
    classes.push_back(functions.FunctionClass(i));
  std::vector<std::pair<std::string, std::string>> streams;
  for (expr::TExpressionClass info : classes) {
    // Only what the reader can build: the bus's own functions are not registered.
    if (!info || base::GetClass(info->Name()) != info)
      continue;
    expr::TExpressionPtr node = expr::CreateExpression(*info);
    node->SetArg(0, expr::IntConst(3));
    node->SetArg(1, expr::StrConst("ab"));
    std::string name = "class-" + info->Name();
    bool seen = false;
    for (const auto& stream : streams)
      seen = seen || stream.first == name;
    if (!seen)
      streams.emplace_back(name, StreamOf(*node));
  }
  return streams;
}

// ---------------------------------------------------------------- hostile streams

void Name(std::string& bytes, const std::string& name) {
  bytes += static_cast<char>(name.size());
  bytes += name;
}

void Text(std::string& bytes, const std::string& field, const std::string& text) {
  Name(bytes, field);
  bytes += '\x06';
  Name(bytes, text);
}

// A variable list whose list record names a list type without a list class, in a
// stream that ends before the list's records do.
std::string ListlessVariableList() {
  std::string bytes = "TPF0";
  Name(bytes, "TVarList");
  Name(bytes, "");
  bytes += '\0';
  Name(bytes, "TListContainer");
  Name(bytes, "List");
  Text(bytes, "ListType", "UserDefine");
  bytes += std::string(2, '\0');
  return bytes;
}

// A plain list record whose only item sits far past the list's start.
std::string FarItem() {
  std::string bytes = "TPF0";
  Name(bytes, "TListContainer");
  Name(bytes, "");
  Text(bytes, "ListType", "List");
  Name(bytes, "ListCount");
  bytes += std::string("\x04\xff\xff\xff\x7f", 5);
  bytes += '\0';
  Name(bytes, "TExpression");
  Name(bytes, "Object_2147483646");
  bytes += std::string(3, '\0');
  return bytes;
}

// ---------------------------------------------------------------- packets

std::string PacketWith(const std::string& objectStream) {
  ipc::TNotifyPacket packet;
  packet.Dispatcher = "PC1";
  packet.UserName = "ann";
  packet.PrgName = "nimbrel";
  packet.ProcessId = 4711;
  packet.Receiver = "*";
  packet.MsgId = 4138;
  packet.MSG = "object";
  packet.OBJ = ipc::CompressText(objectStream);
  return packet.SaveToText();
}

std::string InEnvelope(const std::string& datagram) {
  return platform::WrapMailSlotDatagram({"TAVIKBOX", "PC1", 42, datagram});
}

void WriteSeed(const std::string& directory, const std::string& name, const std::string& bytes) {
  std::ofstream file(directory + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::cerr << "cannot write " << directory << "/" << name << '\n';
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ipc_fuzz_seeds DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  ipc::StartUnits();

  // Whole objects: in an envelope, bare, and with their streams cut and damaged.
  const std::vector<std::pair<std::string, std::string>> objects = {
      {"varlist", VariableList()},
      {"tree-arithmetic", Tree("(1 + 2.5) * 3 - 4 / 2 ^ 2")},
      {"tree-compare", Tree("'ab' $ 'xabx' and 3 >= 2 or 1 <> 1 and 'a' < 'b'")},
      {"tree-format", Tree("Round(2.5) : '[%5d]' + ToStr(1)")},
      {"tree-choices", Tree("iif(1 > 2, Case(No, 1, Yes, 2, 3), Decode('b', 'a', 1, 'b', 2))")},
      {"tree-lists", Tree("Zero(1, 2, LikeAny('abc', 'x*', 'a*', '?b?'), Void(3, 4))")},
      {"tree-variables", Tree("VarDef('v', 1) + Var('v') + VarExist(v) + (w := 2)")},
      {"appcfginfo", AppConfig()},
      {"appcfgparams", AppParams()},
      {"productupdate", ProductUpdate()},
      {"fileupdate", StreamOf(*FileUpdate())},
      {"regupdate", StreamOf(*RegUpdate())},
      {"storedstrlist", StoredList()},
      {"listcontainer-list", PlainList(false)},
      {"listcontainer-stack", PlainList(true)},
      {"notifypacket", CarriedPacket()},
  };
  for (const auto& [name, stream] : objects) {
    WriteSeed(directory, "obj-" + name, InEnvelope(PacketWith(stream)));
    WriteSeed(directory, "obj-" + name + "-bare", PacketWith(stream));
    WriteSeed(directory, "obj-" + name + "-cut-half",
              PacketWith(stream.substr(0, stream.size() / 2)));
    WriteSeed(directory, "obj-" + name + "-cut-end",
              PacketWith(stream.substr(0, stream.size() - 1)));
    std::string damaged = stream;
    damaged[damaged.size() * 2 / 3] ^= 0x5A;
    WriteSeed(directory, "obj-" + name + "-damaged", PacketWith(damaged));
  }
  for (const auto& [name, stream] : EveryExpressionClass())
    WriteSeed(directory, "obj-" + name, PacketWith(stream));
  // Streams that once crashed or exhausted a copy.
  WriteSeed(directory, "obj-hostile-listless-varlist",
            InEnvelope(PacketWith(ListlessVariableList())));
  WriteSeed(directory, "obj-hostile-far-item", PacketWith(FarItem()));
  ipc::EndUnits();
  return 0;
}
