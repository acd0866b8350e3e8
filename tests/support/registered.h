#pragma once
// Checks that a type is registered with exactly these field and operation names, in order.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/core/registry.h"

namespace testing_support {

struct RegisteredType {
  const char* type;
  std::vector<std::string> fields;
  std::vector<std::string> operations;
};

inline void ExpectRegistered(const RegisteredType& c) {
  const engine::ComponentType* type = engine::TypeRegistry::Find(c.type);
  ASSERT_NE(type, nullptr) << c.type;
  std::vector<std::string> fields, operations;
  for (const auto& f : type->fields) fields.push_back(f.name);
  for (const auto& o : type->operations) operations.push_back(o.name);
  EXPECT_EQ(fields, c.fields) << c.type;
  EXPECT_EQ(operations, c.operations) << c.type;
}

}  // namespace testing_support
