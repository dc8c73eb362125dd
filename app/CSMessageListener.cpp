/*
 * Splits a bus line into command and argument for the listener's own OnMessage, and enters or
 * removes the listener in the router when one exists.
 */
#include "app/CSMessageListener.h"

#include "app/CSMessageRouter.h"

CSMessageListener::~CSMessageListener() {
  if (CSMessageRouter* router = GetMessageRouter()) router->RemoveListener(this);
}

int CSMessageListener::Dispatch(const std::string& line) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return OnMessage(line, line);
  return OnMessage(line.substr(0, colon), line.substr(colon + 1));
}

void CSMessageListener::Register() {
  if (CSMessageRouter* router = GetMessageRouter()) router->AddListener(GetName(), this);
}
