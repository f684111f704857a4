// Small persistent classes and byte helpers shared by the persistence tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/objects/BaseObject.h"
#include "base/ClassRegistry.h"
#include "base/objects/ObjReader.h"
#include "base/objects/ObjWriter.h"
#include "base/objects/Persistence.h"
#include "base/objects/Stream.h"

namespace base::testing {

// Bytes from a hex text such as "06 03 41 42 43" (spaces and bars ignored).
inline std::string Hex(std::string_view hex) {
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (v < 0) {
      continue;
    }
    if (high < 0) {
      high = v;
    } else {
      bytes += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return bytes;
}

inline std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    if (!text.empty()) {
      text += ' ';
    }
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// The bytes one call of the writer produces.
template <class F>
std::string Written(F&& write) {
  TMemoryStream stream;
  {
    TObjWriter writer(stream);
    write(writer);
    writer.FlushBuffer();
  }
  return stream.Bytes();
}

// Object streams written value by value, for the damaged and hostile streams that the
// writer never makes:
//
//   StreamBytes().Signature().Record("TVarList").EndFields().Record("TListContainer", "List")
//
// Each call appends; bytes() is the stream so far, so a test can cut it anywhere.
class StreamBytes {
 public:
  StreamBytes& Signature() {
    return Append([](TObjWriter& w) { w.WriteSignature(); });
  }
  // The class name and the object name that open a record.
  StreamBytes& Record(std::string_view className, std::string_view objectName = "") {
    return Name(className).Name(objectName);
  }
  StreamBytes& Name(std::string_view name) {
    return Append([&](TObjWriter& w) { w.WriteShortName(name); });
  }
  // A field name and a text value.
  StreamBytes& Text(std::string_view field, std::string_view text) {
    return Name(field).Append([&](TObjWriter& w) { w.WriteString(text); });
  }
  StreamBytes& Integer(std::string_view field, int32_t value) {
    return Name(field).Append([&](TObjWriter& w) { w.WriteInteger(value); });
  }
  // A field name and a list of texts.
  StreamBytes& Texts(std::string_view field, std::initializer_list<std::string_view> texts) {
    return Name(field).Append([&](TObjWriter& w) {
      w.WriteListBegin();
      for (std::string_view text : texts) {
        w.WriteString(text);
      }
      w.WriteListEnd();
    });
  }
  // The 0x00 that ends the fields, the sub-records or the whole record.
  StreamBytes& EndFields() { return End(); }
  StreamBytes& EndRecord() { return End(); }
  StreamBytes& End() {
    return Append([](TObjWriter& w) { w.WriteValue(ValueTag::Null); });
  }
  StreamBytes& Raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  template <class F>
  StreamBytes& Append(F&& write) {
    bytes_ += Written(write);
    return *this;
  }

  std::string bytes_;
};

inline std::string SavedBytes(const TBaseObject* object) {
  TMemoryStream stream;
  SaveObject(stream, object);
  return stream.Bytes();
}

inline std::unique_ptr<TBaseObject> LoadBytes(std::string_view bytes) {
  TMemoryStream stream(bytes);
  return LoadObject(stream);
}

// Registers classes for one test and unregisters them after it.
class ScopedClasses {
 public:
  ScopedClasses(std::initializer_list<const ClassInfo*> classes) : classes_(classes) {
    for (const ClassInfo* info : classes_) {
      RegisterObjectClasses({info});
    }
  }
  ~ScopedClasses() {
    for (const ClassInfo* info : classes_) {
      UnregisterObjectClasses({info});
    }
  }

 private:
  std::vector<const ClassInfo*> classes_;
};

}  // namespace base::testing
