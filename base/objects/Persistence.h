// Whole object streams: the signature "TPF0" and one object record.
#pragma once

#include <memory>

#include "base/objects/BaseObject.h"
#include "base/objects/Stream.h"

namespace base {

// Writes the signature and the object with an empty object name.
void SaveObject(TStream& stream, const TBaseObject* object);
// Reads and checks the signature, then one object record (nullptr for none). Leaves
// the stream after the record.
std::unique_ptr<TBaseObject> LoadObject(TStream& stream);

}  // namespace base
