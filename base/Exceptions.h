// The exception hierarchy of the base library. Every error the system raises is a
// base::Exception carrying its message text; subclasses exist only where callers
// tell errors apart.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace base {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

#define NIMBREL_EXCEPTION(Name, Parent) \
  class Name : public Parent {          \
   public:                              \
    using Parent::Parent;               \
  }

// Text that does not convert to the requested type; also failed assignments.
NIMBREL_EXCEPTION(EConvertError, Exception);

// Integer arithmetic.
NIMBREL_EXCEPTION(EIntError, Exception);
NIMBREL_EXCEPTION(EDivByZero, EIntError);
NIMBREL_EXCEPTION(EIntOverflow, EIntError);

// Floating-point arithmetic.
NIMBREL_EXCEPTION(EMathError, Exception);
NIMBREL_EXCEPTION(EZeroDivide, EMathError);
NIMBREL_EXCEPTION(EOverflow, EMathError);
NIMBREL_EXCEPTION(EInvalidOp, EMathError);

// Streams and object persistence: "Stream read error", "Invalid property value",
// "Class %s not found".
NIMBREL_EXCEPTION(EStreamError, Exception);
NIMBREL_EXCEPTION(EFilerError, EStreamError);
NIMBREL_EXCEPTION(EReadError, EFilerError);
NIMBREL_EXCEPTION(EWriteError, EFilerError);
NIMBREL_EXCEPTION(EClassNotFound, EFilerError);

// Lists: index out of bounds, duplicates, sorted-list misuse.
NIMBREL_EXCEPTION(EListError, Exception);
NIMBREL_EXCEPTION(EStringListError, EListError);

// Profile (INI) files, e.g. "Unable to write to %s".
NIMBREL_EXCEPTION(EIniFileException, Exception);

// The password cipher: "Invalid file format", "Invalid Base64 Character".
NIMBREL_EXCEPTION(ECipherError, Exception);

// An operation that is not valid in the object's state.
NIMBREL_EXCEPTION(EInvalidOperation, Exception);

// A failed system call whose caller wants to know why.
NIMBREL_EXCEPTION(EOSError, Exception);

#undef NIMBREL_EXCEPTION

}  // namespace base
