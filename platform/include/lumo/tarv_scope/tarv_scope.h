#pragma once

// The host application's plug-in SDK.
#include "lumo/tarv_scope/feature.h"
#include "lumo/tarv_scope/input_validator.h"
#include "lumo/tarv_scope/installation_api.h"
#include "lumo/tarv_scope/installation_node.h"
#include "lumo/tarv_scope/view_api.h"
