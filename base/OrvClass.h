// The persistence unit's public face: the object model, string lists, streams, the
// object writer and reader, the stored lists and the configuration records, and the
// registration of the unit's persistent classes.
#pragma once

#include "base/BaseObject.h"
#include "base/ClassRegistry.h"
#include "base/ConfigRecords.h"
#include "base/ListContainer.h"
#include "base/Lists.h"
#include "base/ObjReader.h"
#include "base/ObjWriter.h"
#include "base/OwnedStringList.h"
#include "base/Persistence.h"
#include "base/StoredStrList.h"
#include "base/Stream.h"
#include "base/StringList.h"

namespace base {

// Registers TListContainer, TStoredStrList, TAppCfgInfo (also as "TOrvMISCfgInfo"),
// TAppCfgParams, TProductUpdateInfo, TRegUpdateInfo and TFileUpdateInfo; the unit
// start-up calls it, and the unit end calls UnregisterBaseClasses.
void RegisterBaseClasses();
void UnregisterBaseClasses();

}  // namespace base
