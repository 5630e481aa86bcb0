#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "node/reduce_installation_node.h"
#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/installation_document.h"

// A node over the pendant host's own data model and feature model.
class NodeTest : public ::testing::Test {
protected:
    NodeTest() {
        document->features = {
            {"Base", {0, 0, 0, 0, 0, 0}},
            {"Tool", {0.4, 0, 0.5, 3.14159, 0, 0}},
            {"Table", {0.5, 0.1, 0.0, 0, 0, 0.3}},
        };
    }

    // Creates the node; creation type 0 when `stored` is null, else 1 with "cubes" set
    // to *stored (an empty optional text means: the node's entry exists without "cubes").
    std::shared_ptr<ReduceInstallationNode> makeNode(const std::string* stored = nullptr,
                                                     int creationType = -1) {
        if (stored != nullptr) {
            document->nodes["Reduce"]["cubes"] = *stored;
        }
        if (creationType < 0) {
            creationType = stored == nullptr ? 0 : 1;
        }
        features = std::make_shared<quarvel::host::HostFeatureModel>(document);
        dataModel = std::make_shared<quarvel::host::HostDataModel>(document, "Reduce");
        auto proxy = std::make_shared<quarvel::host::HostRobotProxy>(
            std::make_shared<quarvel::host::HostMotionControl>());
        auto api = std::make_shared<quarvel::host::HostInstallationApiProvider>(
            std::make_shared<quarvel::host::HostApplicationApi>(proxy, features));
        return std::make_shared<ReduceInstallationNode>(
            api, nullptr, dataModel,
            std::make_shared<quarvel::host::HostCreationContext>(creationType));
    }

    std::string stored() const { return dataModel->get("cubes", "<unset>"); }

    std::shared_ptr<quarvel::host::InstallationDocument> document =
        std::make_shared<quarvel::host::InstallationDocument>();
    std::shared_ptr<quarvel::host::HostFeatureModel> features;
    std::shared_ptr<quarvel::host::HostDataModel> dataModel;
};
