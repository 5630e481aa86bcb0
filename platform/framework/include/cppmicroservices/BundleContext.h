#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cppmicroservices/Bundle.h"
#include "cppmicroservices/FrameworkExport.h"
#include "cppmicroservices/ServiceInterface.h"
#include "cppmicroservices/ServiceProperties.h"
#include "cppmicroservices/ServiceReference.h"
#include "cppmicroservices/ServiceRegistration.h"

namespace cppmicroservices {

class BundleContextPrivate;

// A bundle's view of the framework: a small value handle around shared state.
class US_Framework_EXPORT BundleContext {
public:
    BundleContext() = default;
    explicit BundleContext(std::shared_ptr<BundleContextPrivate> d);

    explicit operator bool() const { return static_cast<bool>(d_); }
    bool operator==(const BundleContext& other) const { return d_ == other.d_; }
    bool operator!=(const BundleContext& other) const { return d_ != other.d_; }

    ServiceRegistrationU RegisterService(const InterfaceMapConstPtr& service,
                                         const ServiceProperties& properties = {});

    template <typename I1, typename... Interfaces, typename Impl>
    ServiceRegistration<I1, Interfaces...> RegisterService(
        const std::shared_ptr<Impl>& impl, const ServiceProperties& properties = {}) {
        InterfaceMapConstPtr map = MakeInterfaceMap<I1, Interfaces...>(impl);
        return ServiceRegistration<I1, Interfaces...>(RegisterService(map, properties));
    }

    // All services offered under the interface identifier, in registration order.
    std::vector<ServiceReferenceU> GetServiceReferences(const std::string& iid) const;

    template <typename S>
    std::vector<ServiceReference<S>> GetServiceReferences() const {
        std::vector<ServiceReference<S>> result;
        for (const auto& ref : GetServiceReferences(us_service_interface_iid<S>())) {
            result.emplace_back(ref);
        }
        return result;
    }

    // The first service under the interface, or an invalid reference.
    template <typename S>
    ServiceReference<S> GetServiceReference() const {
        auto refs = GetServiceReferences(us_service_interface_iid<S>());
        return refs.empty() ? ServiceReference<S>() : ServiceReference<S>(refs.front());
    }

    // The service object behind the reference's interface; null when it is gone.
    std::shared_ptr<void> GetService(const ServiceReferenceBase& reference) const;

    template <typename S>
    std::shared_ptr<S> GetService(const ServiceReference<S>& reference) const {
        return std::static_pointer_cast<S>(
            GetService(static_cast<const ServiceReferenceBase&>(reference)));
    }

    // Reads the bundles archived in the file at `location` and installs them.
    // Throws std::runtime_error naming the file and the problem.
    std::vector<Bundle> InstallBundles(const std::string& location);
    std::vector<Bundle> GetBundles() const;

    Bundle GetBundle() const;

private:
    std::shared_ptr<BundleContextPrivate> d_;
};

}  // namespace cppmicroservices
