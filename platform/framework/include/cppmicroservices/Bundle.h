#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "cppmicroservices/Any.h"
#include "cppmicroservices/FrameworkExport.h"

namespace cppmicroservices {

class BundlePrivate;
class BundleContext;

// A handle to an installed bundle.
class US_Framework_EXPORT Bundle {
public:
    enum State { STATE_INSTALLED = 0x02, STATE_RESOLVED = 0x04, STATE_ACTIVE = 0x20 };

    Bundle() = default;
    explicit Bundle(std::shared_ptr<BundlePrivate> d);
    virtual ~Bundle();

    // Loads the library (when the manifest asks for an activator) and starts the activator.
    // Throws std::runtime_error when the library or its entry points cannot be found.
    void Start();
    // Stops the activator and withdraws the bundle's services; the library stays loaded.
    void Stop();

    State GetState() const;
    long GetBundleId() const;
    std::string GetSymbolicName() const;
    std::string GetLocation() const;
    // The manifest members.
    std::unordered_map<std::string, Any> GetHeaders() const;
    BundleContext GetBundleContext() const;

    explicit operator bool() const { return static_cast<bool>(d_); }
    bool operator==(const Bundle& other) const { return d_ == other.d_; }

protected:
    std::shared_ptr<BundlePrivate> d_;
};

}  // namespace cppmicroservices
