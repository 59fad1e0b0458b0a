// Every provider, once: the one list a new provider joins (its descriptor's
// header below and its row in the list). The provider catalogue takes each
// row's descriptor (`k<Key>Provider`), in this order, which is the order of
// the provider list the user sees; the fetch cycle takes its retrieval
// module's row (`k<Key>Module`, defined beside the module in
// src/providers/), or, for a row of LOCAL, a row of its own.
#pragma once

#include "core/providers/belcenter.h"
#include "core/providers/caiway.h"
#include "core/providers/chello.h"
#include "core/providers/chellonl.h"
#include "core/providers/cistron.h"
#include "core/providers/dommel.h"
#include "core/providers/dxadsl.h"
#include "core/providers/edpnet.h"
#include "core/providers/euphony.h"
#include "core/providers/filternet.h"
#include "core/providers/freedomnet.h"
#include "core/providers/fulladsl.h"
#include "core/providers/hccnet.h"
#include "core/providers/hetnet.h"
#include "core/providers/mobistar.h"
#include "core/providers/other.h"
#include "core/providers/scarlet.h"
#include "core/providers/skynet.h"
#include "core/providers/solcon.h"
#include "core/providers/speedlinq.h"
#include "core/providers/surfadsl.h"
#include "core/providers/tele2.h"
#include "core/providers/telenet.h"
#include "core/providers/tiscalinl.h"
#include "core/providers/tudelft.h"
#include "core/providers/xs4allnl.h"
#include "core/providers/yabu.h"
#include "core/providers/zeelandnet.h"

// PROVIDER(Key) for a provider with a retrieval module, LOCAL(Key) for one
// whose usage comes from this machine.
#define VONDREL_ALL_PROVIDERS(PROVIDER, LOCAL)                                                                \
    /* Belgium, in the order the user sees them. */                                                           \
    PROVIDER(Telenet) PROVIDER(Skynet) PROVIDER(Scarlet) PROVIDER(Tele2) PROVIDER(Euphony) PROVIDER(Edpnet)     \
    PROVIDER(Surfadsl) PROVIDER(Belcenter) PROVIDER(Dommel) PROVIDER(Mobistar) PROVIDER(Fulladsl)              \
    PROVIDER(Dxadsl) PROVIDER(Freedomnet) PROVIDER(Yabu)                                                       \
    /* The Netherlands, alphabetical. */                                                                      \
    PROVIDER(Caiway) PROVIDER(Chellonl) PROVIDER(Cistron) PROVIDER(Filternet) PROVIDER(Hccnet)                 \
    PROVIDER(Hetnet) PROVIDER(Solcon) PROVIDER(Speedlinq) PROVIDER(Tiscalinl) PROVIDER(Tudelft)                \
    PROVIDER(Xs4allnl) PROVIDER(Zeelandnet)                                                                    \
    /* No provider site: usage comes from the local traffic log. */                                          \
    LOCAL(Other)                                                                                               \
    /* Recognised in a stored setting, never offered. */                                                     \
    PROVIDER(Chello)
