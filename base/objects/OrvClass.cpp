/*
 * Adds the unit's seven persistent classes to the class registry in one call and removes them in
 * another; registration also adds TOrvMISCfgInfo as a second name for TAppCfgInfo.
 */
#include "base/objects/OrvClass.h"

namespace base {

void RegisterBaseClasses() {
  RegisterObjectClasses({&TListContainer::StaticClass(), &TStoredStrList::StaticClass(),
                         &TAppCfgInfo::StaticClass(), &TAppCfgParams::StaticClass(),
                         &TProductUpdateInfo::StaticClass(), &TRegUpdateInfo::StaticClass(),
                         &TFileUpdateInfo::StaticClass()});
  RegisterClassAlias(TAppCfgInfo::StaticClass(), "TOrvMISCfgInfo");
}

void UnregisterBaseClasses() {
  UnregisterObjectClasses({&TListContainer::StaticClass(), &TStoredStrList::StaticClass(),
                           &TAppCfgInfo::StaticClass(), &TAppCfgParams::StaticClass(),
                           &TProductUpdateInfo::StaticClass(), &TRegUpdateInfo::StaticClass(),
                           &TFileUpdateInfo::StaticClass()});
}

}  // namespace base
