/*
 * Implements the framework's handles, its service registry and the life cycle of bundles. The
 * handles are thin: they lock a shared core, which holds the installed bundles, the registered
 * services and the start order behind one mutex. Installing turns archive manifests into bundle
 * records; starting a bundle loads its library if it has an activator, passes it a context and
 * runs the activator, which can register services through that context. Stopping reverses this and
 * withdraws the services. Ownership runs from the system bundle to the core to the bundles, and
 * the links back are weak.
 */
#include "cppmicroservices/Framework.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "cppmicroservices/BundleActivator.h"
#include "cppmicroservices/BundleArchive.h"
#include "cppmicroservices/BundleContext.h"

namespace cppmicroservices {

namespace detail {
// One registration. It is filled in before it enters the registry and is shared as const from then
// on, so references read its properties without the mutex.
struct ServiceRecord {
    long id = 0;
    long bundleId = 0;
    InterfaceMapConstPtr interfaces;
    ServiceProperties properties;
};
}  // namespace detail

// Shared state of one framework instance: the installed bundles and the service registry.
struct CoreBundleContext {
    // Guards the counters and lists below. It is not recursive, so it must not be held while
    // activator code runs, because that code may register or look up services.
    std::mutex mutex;
    long nextBundleId = 1;
    long nextServiceId = 1;
    std::vector<std::shared_ptr<BundlePrivate>> bundles;
    std::vector<std::shared_ptr<const detail::ServiceRecord>> services;
    // Started bundles, oldest first; Framework::Stop works from the back.
    std::vector<std::shared_ptr<BundlePrivate>> startOrder;
};

class BundlePrivate {
public:
    using CreateFn = BundleActivator* (*)();
    using DestroyFn = void (*)(BundleActivator*);
    using SetContextFn = void (*)(BundleContextPrivate*);

    // Weak because the core's list owns the bundles; a strong link back would form a cycle that is
    // never freed.
    std::weak_ptr<CoreBundleContext> core;
    long id = 0;
    std::string symbolicName;
    std::string location;
    nlohmann::json headers = nlohmann::json::object();
    Bundle::State state = Bundle::STATE_INSTALLED;
    // Stays set after Stop, so a later Start reuses the loaded library.
    void* library = nullptr;
    // Set only after the activator's Start has returned, and null again after Stop. It stays null
    // for a bundle without an activator.
    BundleActivator* activator = nullptr;
    DestroyFn destroy = nullptr;
    SetContextFn setContext = nullptr;
    // Owns the object whose raw address sits in the library's slot, so it must outlive that entry.
    std::shared_ptr<BundleContextPrivate> context;
};

class BundleContextPrivate {
public:
    std::weak_ptr<CoreBundleContext> core;
    // Weak, since the bundle owns its context.
    std::weak_ptr<BundlePrivate> bundle;
};

namespace {

// The returned pointer keeps the core alive until the caller has finished, even if the framework
// is released meanwhile.
std::shared_ptr<CoreBundleContext> lockCore(const std::weak_ptr<CoreBundleContext>& core) {
    auto locked = core.lock();
    if (!locked) {
        throw std::runtime_error("The framework of this bundle context is gone");
    }
    return locked;
}

// Takes the core's mutex itself, so callers must not hold it. The remaining services keep their
// registration order.
void unregisterServicesOf(CoreBundleContext& core, long bundleId) {
    std::lock_guard<std::mutex> lock(core.mutex);
    core.services.erase(
        std::remove_if(core.services.begin(), core.services.end(),
                       [bundleId](const auto& record) { return record->bundleId == bundleId; }),
        core.services.end());
}

template <typename Fn>
Fn lookup(void* library, const std::string& symbol, const std::string& location) {
    void* address = dlsym(library, symbol.c_str());
    if (address == nullptr) {
        throw std::runtime_error(location + ": missing bundle entry point " + symbol);
    }
    return reinterpret_cast<Fn>(address);
}

// Fixes the type that any_cast must name later: 5 becomes long long, not int, and 1.5 becomes
// double. Arrays, objects and null are kept as their JSON text in a std::string.
Any toAny(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            return value.get<bool>();
        case nlohmann::json::value_t::string:
            return value.get<std::string>();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
            return value.get<long long>();
        case nlohmann::json::value_t::number_float:
            return value.get<double>();
        default:
            return value.dump();
    }
}

}  // namespace

// ---- ServiceReferenceBase ----

ServiceReferenceBase::ServiceReferenceBase(std::shared_ptr<const detail::ServiceRecord> record,
                                           std::string iid)
    : record_(std::move(record)), iid_(std::move(iid)) {}

Any ServiceReferenceBase::GetProperty(const std::string& key) const {
    if (!record_) {
        return {};
    }
    const auto it = record_->properties.find(key);
    return it == record_->properties.end() ? Any() : it->second;
}

std::vector<std::string> ServiceReferenceBase::GetPropertyKeys() const {
    std::vector<std::string> keys;
    if (record_) {
        for (const auto& entry : record_->properties) {
            keys.push_back(entry.first);
        }
        // The property map has no defined order, so sorting gives callers a repeatable list.
        std::sort(keys.begin(), keys.end());
    }
    return keys;
}

// ---- ServiceRegistrationBase ----

ServiceRegistrationBase::ServiceRegistrationBase(
    std::shared_ptr<const detail::ServiceRecord> record,
    std::weak_ptr<BundleContextPrivate> context)
    : record_(std::move(record)), context_(std::move(context)) {}

ServiceReferenceU ServiceRegistrationBase::GetReference() const {
    if (!record_ || record_->interfaces->empty()) {
        return {};
    }
    // Uses whichever interface the unordered map yields first. For a service with several
    // interfaces this need not be the first one named at registration.
    return ServiceReferenceU(ServiceReferenceBase(record_, record_->interfaces->begin()->first));
}

void ServiceRegistrationBase::Unregister() {
    // If the context or the core is gone, the registry is left alone and only this handle is
    // cleared.
    auto context = context_.lock();
    auto core = context ? context->core.lock() : nullptr;
    if (core && record_) {
        std::lock_guard<std::mutex> lock(core->mutex);
        auto& services = core->services;
        services.erase(std::remove(services.begin(), services.end(), record_), services.end());
    }
    record_.reset();
}

// ---- BundleContext ----

BundleContext::BundleContext(std::shared_ptr<BundleContextPrivate> d) : d_(std::move(d)) {}

ServiceRegistrationU BundleContext::RegisterService(const InterfaceMapConstPtr& service,
                                                    const ServiceProperties& properties) {
    if (!d_) {
        throw std::runtime_error("RegisterService on an invalid bundle context");
    }
    if (!service || service->empty()) {
        throw std::invalid_argument("RegisterService: the interface map is empty");
    }
    // All objects are checked before the registry is touched, so a rejected call registers
    // nothing.
    for (const auto& entry : *service) {
        if (!entry.second) {
            throw std::invalid_argument("RegisterService: null service object for " + entry.first);
        }
    }
    auto core = lockCore(d_->core);
    auto record = std::make_shared<detail::ServiceRecord>();
    record->interfaces = service;
    record->properties = properties;
    auto bundle = d_->bundle.lock();
    record->bundleId = bundle ? bundle->id : 0;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        // The id is drawn under the same lock as the append, so ids rise along the list and the
        // list stays in registration order.
        record->id = core->nextServiceId++;
        core->services.push_back(record);
    }
    return ServiceRegistrationU(ServiceRegistrationBase(record, d_));
}

std::vector<ServiceReferenceU> BundleContext::GetServiceReferences(const std::string& iid) const {
    std::vector<ServiceReferenceU> refs;
    if (!d_) {
        return refs;
    }
    auto core = lockCore(d_->core);
    std::lock_guard<std::mutex> lock(core->mutex);
    for (const auto& record : core->services) {
        if (record->interfaces->count(iid) != 0) {
            refs.emplace_back(ServiceReferenceBase(record, iid));
        }
    }
    return refs;
}

std::shared_ptr<void> BundleContext::GetService(const ServiceReferenceBase& reference) const {
    if (!d_ || !reference) {
        return nullptr;
    }
    auto core = lockCore(d_->core);
    std::lock_guard<std::mutex> lock(core->mutex);
    const auto& record = reference.record();
    // A reference keeps its record alive after withdrawal, so presence in the registry decides
    // whether the service is still on offer, not the pointer being set.
    if (std::find(core->services.begin(), core->services.end(), record) == core->services.end()) {
        return nullptr;  // unregistered meanwhile
    }
    // Each interface has its own stored pointer, and with multiple inheritance these can differ
    // for one object. The identifier must therefore match the type the caller casts the result to.
    const auto it = record->interfaces->find(reference.GetInterfaceId());
    return it == record->interfaces->end() ? nullptr : it->second;
}

std::vector<Bundle> BundleContext::InstallBundles(const std::string& location) {
    if (!d_) {
        throw std::runtime_error("InstallBundles on an invalid bundle context");
    }
    auto core = lockCore(d_->core);
    std::vector<Bundle> installed;
    // The whole archive is read and parsed before the first bundle is added, so an unreadable file
    // or invalid JSON installs nothing.
    for (auto& manifest : ReadBundleArchive(location)) {
        const auto& headers = manifest.headers;
        const auto name = headers.find("bundle.symbolic_name");
        if (name == headers.end() || !name->is_string() || name->get<std::string>().empty()) {
            throw std::runtime_error(location + ": " + manifest.directory +
                                     "/manifest.json has no bundle.symbolic_name string");
        }
        // Makes the two names interchangeable: the directory is stored as the symbolic name below,
        // and Start appends it to the entry-point names.
        if (name->get<std::string>() != manifest.directory) {
            throw std::runtime_error(
                location + ": bundle.symbolic_name \"" + name->get<std::string>() +
                "\" does not match its archive directory \"" + manifest.directory + "/\"");
        }
        auto bundle = std::make_shared<BundlePrivate>();
        bundle->core = core;
        bundle->symbolicName = manifest.directory;
        bundle->location = location;
        // The name iterator points into these headers, so the move has to follow its last use.
        bundle->headers = std::move(manifest.headers);
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            // Ids start at 1, as 0 is the system bundle.
            bundle->id = core->nextBundleId++;
            core->bundles.push_back(bundle);
        }
        installed.emplace_back(bundle);
    }
    return installed;
}

std::vector<Bundle> BundleContext::GetBundles() const {
    std::vector<Bundle> bundles;
    if (!d_) {
        return bundles;
    }
    auto core = lockCore(d_->core);
    std::lock_guard<std::mutex> lock(core->mutex);
    // The system bundle is not in this list, which InstallBundles alone fills.
    for (const auto& bundle : core->bundles) {
        bundles.emplace_back(bundle);
    }
    return bundles;
}

Bundle BundleContext::GetBundle() const { return d_ ? Bundle(d_->bundle.lock()) : Bundle(); }

// ---- Bundle ----

Bundle::Bundle(std::shared_ptr<BundlePrivate> d) : d_(std::move(d)) {}
Bundle::~Bundle() = default;

// Does nothing on an empty handle or an active bundle. The state changes only after the activator
// has started, so an exception on the way leaves it as it was.
void Bundle::Start() {
    if (!d_ || d_->state == STATE_ACTIVE) {
        return;
    }
    auto core = lockCore(d_->core);
    auto context = std::make_shared<BundleContextPrivate>();
    context->core = core;
    context->bundle = d_;

    const auto activatorHeader = d_->headers.find("bundle.activator");
    // Only a JSON true counts. With the header missing, or holding the string "true", the bundle
    // becomes active without its library being loaded.
    const bool hasActivator = activatorHeader != d_->headers.end() &&
                              activatorHeader->is_boolean() && activatorHeader->get<bool>();
    if (hasActivator) {
        if (d_->library == nullptr) {
            // RTLD_LOCAL keeps the library's symbols out of the global scope, which is why the
            // entry points are looked up through this handle.
            d_->library = dlopen(d_->location.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (d_->library == nullptr) {
                const char* why = dlerror();
                throw std::runtime_error(
                    d_->location + ": cannot load the library: " + (why ? why : "unknown error"));
            }
        }
        const std::string& name = d_->symbolicName;
        // Every entry point is resolved before one is called, so a missing name fails with no
        // activator to undo.
        auto setContext = lookup<BundlePrivate::SetContextFn>(
            d_->library, "_us_set_bundle_context_instance_" + name, d_->location);
        auto create = lookup<BundlePrivate::CreateFn>(d_->library, "_us_create_activator_" + name,
                                                      d_->location);
        auto destroy = lookup<BundlePrivate::DestroyFn>(
            d_->library, "_us_destroy_activator_" + name, d_->location);
        // These two results are dropped; the calls only insist that the symbols exist.
        lookup<void*>(d_->library, "_us_get_bundle_context_instance_" + name, d_->location);
        lookup<void*>(d_->library, "_us_bundle_context_instance_" + name, d_->location);

        // Set before create(), so the activator's constructor can already read the context from
        // the slot.
        setContext(context.get());
        BundleActivator* activator = create();
        try {
            activator->Start(BundleContext(context));
        } catch (...) {
            // Services registered before the failure are withdrawn first, so they cannot be looked
            // up once their activator is destroyed. The slot is cleared last because the
            // activator's destructor may still read it.
            unregisterServicesOf(*core, d_->id);
            destroy(activator);
            setContext(nullptr);
            throw;
        }
        d_->activator = activator;
        d_->destroy = destroy;
        d_->setContext = setContext;
    }
    d_->context = context;
    d_->state = STATE_ACTIVE;
    std::lock_guard<std::mutex> lock(core->mutex);
    core->startOrder.push_back(d_);
}

void Bundle::Stop() {
    if (!d_ || d_->state != STATE_ACTIVE) {
        return;
    }
    // Uses a plain lock() instead of lockCore, so a bundle can still be shut down after the
    // framework has gone.
    auto core = d_->core.lock();
    if (d_->activator != nullptr) {
        try {
            d_->activator->Stop(BundleContext(d_->context));
        } catch (...) {
            // A failing Stop still ends the bundle's services.
        }
        // The activator is deleted by the library that created it, through its own exported
        // function.
        d_->destroy(d_->activator);
        d_->activator = nullptr;
    }
    if (core) {
        // Must come before the lock on the next line, because it takes the same mutex.
        unregisterServicesOf(*core, d_->id);
        std::lock_guard<std::mutex> lock(core->mutex);
        auto& order = core->startOrder;
        order.erase(std::remove(order.begin(), order.end(), d_), order.end());
    }
    if (d_->setContext != nullptr) {
        d_->setContext(nullptr);
    }
    // Released after the slot is cleared, so the slot is not left pointing at a context freed
    // here.
    d_->context.reset();
    d_->state = STATE_RESOLVED;
}

Bundle::State Bundle::GetState() const { return d_ ? d_->state : STATE_INSTALLED; }
// An empty handle gives -1, which no bundle has, since ids start at 0.
long Bundle::GetBundleId() const { return d_ ? d_->id : -1; }
std::string Bundle::GetSymbolicName() const { return d_ ? d_->symbolicName : std::string(); }
std::string Bundle::GetLocation() const { return d_ ? d_->location : std::string(); }

std::unordered_map<std::string, Any> Bundle::GetHeaders() const {
    std::unordered_map<std::string, Any> headers;
    if (d_) {
        for (auto it = d_->headers.begin(); it != d_->headers.end(); ++it) {
            headers.emplace(it.key(), toAny(it.value()));
        }
    }
    return headers;
}

BundleContext Bundle::GetBundleContext() const {
    return d_ ? BundleContext(d_->context) : BundleContext();
}

// ---- Framework ----

Framework::Framework(std::shared_ptr<BundlePrivate> d) : Bundle(std::move(d)) {}

Framework::~Framework() = default;

void Framework::Init() {
    // A repeated call keeps the existing context, so handles already given out stay equal to new
    // ones. Stop does not drop it either.
    if (d_->context) {
        return;
    }
    auto context = std::make_shared<BundleContextPrivate>();
    context->core = d_->core;
    context->bundle = d_;
    d_->context = context;
    d_->state = STATE_RESOLVED;
}

void Framework::Start() {
    Init();
    d_->state = STATE_ACTIVE;
}

void Framework::Stop() {
    auto core = d_->core.lock();
    // Each round reads the newest entry afresh, so an activator that stops other bundles does not
    // upset the loop. Bundles started as 1, 2, 3 are stopped as 3, 2, 1.
    while (core) {
        std::shared_ptr<BundlePrivate> last;
        {
            std::lock_guard<std::mutex> lock(core->mutex);
            if (core->startOrder.empty()) {
                break;
            }
            last = core->startOrder.back();
        }
        // Called with the mutex released, since Bundle::Stop locks it to remove the bundle from
        // startOrder. That removal is what brings the loop to its end.
        Bundle(last).Stop();
    }
    d_->state = STATE_RESOLVED;
}

Framework FrameworkFactory::NewFramework() {
    // The framework's bundle owns the core; installed bundles refer to it weakly.
    struct SystemBundle : BundlePrivate {
        // The lasting strong link to the core. When the last handle to the system bundle goes, the
        // core is freed and lockCore starts to throw for contexts still held elsewhere.
        std::shared_ptr<CoreBundleContext> ownedCore = std::make_shared<CoreBundleContext>();
    };
    // make_shared remembers the derived type, so ownedCore is destroyed correctly although
    // BundlePrivate has no virtual destructor.
    auto system = std::make_shared<SystemBundle>();
    system->core = system->ownedCore;
    system->id = 0;
    system->symbolicName = "system_bundle";
    return Framework(system);
}

}  // namespace cppmicroservices
