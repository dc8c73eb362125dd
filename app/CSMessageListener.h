// Base of every object that takes commands from the text command bus.
#pragma once
#include <string>

#include "app/MessageArgs.h"  // the argument parsers every listener uses

class CSMessageListener {
 public:
  // A listener that goes away is forgotten by the router, so that a script
  // naming it later finds no listener instead of a dead one.
  virtual ~CSMessageListener();

  // One bus line, split into its command word and the argument text.
  virtual int OnMessage(const std::string& command, const std::string& argument) = 0;
  // The name under which the listener is registered with the router.
  virtual std::string GetName() { return "INVALID"; }

  // Splits the line at its first ':' and hands it to OnMessage. A line
  // without ':' arrives as command and argument both equal to the line.
  int Dispatch(const std::string& line);

  // Adds this listener to the router under GetName(); the first listener
  // registered under a name keeps it.
  void Register();
};
