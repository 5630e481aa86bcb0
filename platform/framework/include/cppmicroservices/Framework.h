#pragma once

#include "cppmicroservices/Bundle.h"
#include "cppmicroservices/BundleContext.h"
#include "cppmicroservices/FrameworkExport.h"

namespace cppmicroservices {

// The system bundle: owns the service registry and every installed bundle.
class US_Framework_EXPORT Framework : public Bundle {
public:
    explicit Framework(std::shared_ptr<BundlePrivate> d);
    ~Framework() override;
    void Init();
    // Starts the framework; installed bundles are started one by one by their owners.
    void Start();
    // Stops every active bundle, most recently started first.
    void Stop();
};

class US_Framework_EXPORT FrameworkFactory {
public:
    Framework NewFramework();
};

}  // namespace cppmicroservices
