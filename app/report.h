#pragma once
// The runner's report (one JSON object) and its readable summary.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace framework {
class Runtime;
}

namespace app {

nlohmann::json BuildReport(framework::Runtime& runtime);
std::string Summary(const nlohmann::json& report);

}  // namespace app
