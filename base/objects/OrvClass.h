// The persistence unit's public face: the object model, string lists, streams, the
// object writer and reader, the stored lists and the configuration records, and the
// registration of the unit's persistent classes.
#pragma once

#include "base/objects/BaseObject.h"
#include "base/ClassRegistry.h"
#include "base/objects/ConfigRecords.h"
#include "base/objects/ListContainer.h"
#include "base/Lists.h"
#include "base/objects/ObjReader.h"
#include "base/objects/ObjWriter.h"
#include "base/objects/OwnedStringList.h"
#include "base/objects/Persistence.h"
#include "base/objects/StoredStrList.h"
#include "base/objects/Stream.h"
#include "base/StringList.h"

namespace base {

// Registers TListContainer, TStoredStrList, TAppCfgInfo (also as "TOrvMISCfgInfo"),
// TAppCfgParams, TProductUpdateInfo, TRegUpdateInfo and TFileUpdateInfo; the unit
// start-up calls it, and the unit end calls UnregisterBaseClasses.
void RegisterBaseClasses();
void UnregisterBaseClasses();

}  // namespace base
