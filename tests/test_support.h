// What the test programs share beyond running the tool: case names, and
// whether a missing tool must fail the test (under CI) rather than skip it.
#pragma once

#include <cstdlib>
#include <string>

// Names each parameterised case after its label.
inline const auto case_label = [](const auto& p) { return std::string(p.param.label); };

// CI=true: a test whose helper program is missing fails instead of
// skipping, so that a fresh machine cannot pass by testing less.
inline bool under_ci()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}
