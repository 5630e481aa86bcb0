/*
 * Lets the code that registered a service obtain a reference to it or withdraw it. The base class
 * does the work, while the template adds the interface types and no state.
 */
#pragma once

#include <memory>

#include "cppmicroservices/FrameworkExport.h"
#include "cppmicroservices/ServiceReference.h"

namespace cppmicroservices {

class BundleContextPrivate;

// Returned by RegisterService. Dropping it leaves the service registered.
class US_Framework_EXPORT ServiceRegistrationBase {
public:
    ServiceRegistrationBase() = default;
    ServiceRegistrationBase(std::shared_ptr<const detail::ServiceRecord> record,
                            std::weak_ptr<BundleContextPrivate> context);
    explicit operator bool() const { return static_cast<bool>(record_); }
    ServiceReferenceU GetReference() const;
    // Withdraws the service; a second call does nothing.
    void Unregister();

private:
    // Identifies the service in the registry by pointer. Unregister resets it, and the
    // registration then tests false.
    std::shared_ptr<const detail::ServiceRecord> record_;
    // Weak, so an outstanding registration does not keep the context alive.
    std::weak_ptr<BundleContextPrivate> context_;
};

template <typename... S>
class ServiceRegistration : public ServiceRegistrationBase {
public:
    ServiceRegistration() = default;
    ServiceRegistration(const ServiceRegistrationBase& base) : ServiceRegistrationBase(base) {}
};

using ServiceRegistrationU = ServiceRegistration<void>;

}  // namespace cppmicroservices
