#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

// A component that writes each hook it receives into a shared journal as "name:hook".
class Recorder : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    std::string configured;  // set by assembly code after AddComponent

protected:
    void Note(const char* hook) {
        if (journal) journal->push_back(label + ":" + hook);
    }
    void OnCreate() override { Note(("create[" + configured + "]").c_str()); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override { Note("update"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }
};
