#include "serial/RemotePorts.h"

#include <gtest/gtest.h>

int placeholder_remote_ports_test;
