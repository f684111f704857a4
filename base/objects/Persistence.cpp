/*
 * Each call frames one object record with the signature, using a writer or reader of its own.
 */
#include "base/objects/Persistence.h"

#include "base/objects/ObjReader.h"
#include "base/objects/ObjWriter.h"

namespace base {

void SaveObject(TStream& stream, const TBaseObject* object) {
  TObjWriter writer(stream);
  writer.WriteSignature();
  writer.WriteObject(object, "");
  // Flushing here lets a write failure raise, which the writer's destructor would swallow.
  writer.FlushBuffer();
}

std::unique_ptr<TBaseObject> LoadObject(TStream& stream) {
  TObjReader reader(stream);
  reader.ReadSignature();
  return reader.ReadObject();
}

}  // namespace base
