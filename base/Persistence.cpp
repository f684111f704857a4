/*
 * Saves one object to a stream as a signature followed by the object under an empty name, then
 * flushes the writer's buffer; loading reads the signature first, then the object.
 */
#include "base/Persistence.h"

#include "base/ObjReader.h"
#include "base/ObjWriter.h"

namespace base {

void SaveObject(TStream& stream, const TBaseObject* object) {
  TObjWriter writer(stream);
  writer.WriteSignature();
  writer.WriteObject(object, "");
  writer.FlushBuffer();
}

std::unique_ptr<TBaseObject> LoadObject(TStream& stream) {
  TObjReader reader(stream);
  reader.ReadSignature();
  return reader.ReadObject();
}

}  // namespace base
