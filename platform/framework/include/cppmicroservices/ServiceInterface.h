#pragma once

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>

namespace cppmicroservices {

using InterfaceMap = std::unordered_map<std::string, std::shared_ptr<void>>;
using InterfaceMapPtr = std::shared_ptr<InterfaceMap>;
using InterfaceMapConstPtr = std::shared_ptr<const InterfaceMap>;

namespace detail {
inline std::string demangle(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && text != nullptr) ? text : name;
    std::free(text);
    return result;
}
}  // namespace detail

}  // namespace cppmicroservices

// The identifier a service interface is registered and looked up under: its demangled
// type name, e.g. "lumo::tarv_scope::InstallationNodeService".
template <typename T>
std::string us_service_interface_iid() {
    return cppmicroservices::detail::demangle(typeid(T).name());
}

namespace cppmicroservices {

// One entry per interface, keyed by the interface identifier, all sharing `impl`.
template <typename... Interfaces>
class MakeInterfaceMap {
public:
    template <typename Impl>
    explicit MakeInterfaceMap(const std::shared_ptr<Impl>& impl)
        : map_(std::make_shared<InterfaceMap>()) {
        (map_->emplace(us_service_interface_iid<Interfaces>(),
                       std::static_pointer_cast<void>(
                           std::static_pointer_cast<Interfaces>(impl))),
         ...);
    }
    operator InterfaceMapPtr() const { return map_; }
    operator InterfaceMapConstPtr() const { return map_; }

private:
    InterfaceMapPtr map_;
};

}  // namespace cppmicroservices
