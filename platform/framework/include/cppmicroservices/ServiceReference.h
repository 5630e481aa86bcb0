#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cppmicroservices/Any.h"
#include "cppmicroservices/FrameworkExport.h"
#include "cppmicroservices/ServiceInterface.h"

namespace cppmicroservices {

namespace detail {
struct ServiceRecord;
}

// A handle to a registered service, as seen under one interface identifier.
class US_Framework_EXPORT ServiceReferenceBase {
public:
    ServiceReferenceBase() = default;
    ServiceReferenceBase(std::shared_ptr<const detail::ServiceRecord> record, std::string iid);

    // The property value, or an empty Any when the key is not set.
    Any GetProperty(const std::string& key) const;
    std::vector<std::string> GetPropertyKeys() const;
    std::string GetInterfaceId() const { return iid_; }
    explicit operator bool() const { return static_cast<bool>(record_); }
    bool operator==(const ServiceReferenceBase& other) const { return record_ == other.record_; }

    const std::shared_ptr<const detail::ServiceRecord>& record() const { return record_; }

private:
    std::shared_ptr<const detail::ServiceRecord> record_;
    std::string iid_;
};

template <typename S>
class ServiceReference : public ServiceReferenceBase {
public:
    ServiceReference() = default;
    ServiceReference(const ServiceReferenceBase& base) : ServiceReferenceBase(base) {}
};

using ServiceReferenceU = ServiceReference<void>;

}  // namespace cppmicroservices
