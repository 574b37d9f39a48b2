/*
 * One process-wide factory lives in a function-local static, so registering works even during
 * static initialisation; registering again replaces it.
 */
#include "platform/net/remote_service.h"

namespace net {
namespace {

RemoteFactory& Factory() {
    static RemoteFactory factory;
    return factory;
}

}  // namespace

void RegisterRemoteService(RemoteFactory factory) { Factory() = std::move(factory); }

const RemoteFactory& RemoteServiceFactory() { return Factory(); }

}  // namespace net
