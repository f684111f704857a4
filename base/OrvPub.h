// The base utilities in one include: field and token splitting outside literals, text,
// numbers, the program's paths and identity, double-byte text, Windows folders and
// folder macros. Each concept lives in its own header; include those directly where
// only one is needed.
#pragma once

#include "base/AppPaths.h"
#include "base/Folders.h"
#include "base/MultiByte.h"
#include "base/Numbers.h"
#include "base/TextUtils.h"
#include "base/Tokens.h"
