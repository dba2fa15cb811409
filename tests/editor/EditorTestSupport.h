/*
 * Gives the editor tests a fixture that builds the plug-in, connects it to a host that writes down
 * each request, and opens its window without a screen. Tests call Open first, then act through
 * mouse helpers that send events to the graphics object at a control's centre. Edits travel from
 * there to the parameter and on to the host's log. A helper class can swap the registered resource
 * directory for the length of a scope.
 */
#pragma once

// The plug-in with its editor opened off-screen on the built artwork, and a recording AAX host.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DORVANT.h"
#include "DorvantInfo.h"
#include "IControls.h"
#include "IGraphics.h"
#include "IGraphicsResources.h"
#include "IGraphicsViewParent.h"

namespace editortest {

using namespace iplug::igraphics;

// What the plug-in asks of its host, in order.
class RecordingHost : public iplug::IPlugAAXHost {
 public:
  AAX_Result PostSetValueRequest(const char* id, double normalized) override {
    // The log holds only the id, so tests can compare the order of calls as plain strings; the
    // value goes to posted.
    log.push_back(std::string("set ") + id);
    posted.push_back({id, normalized});
    return 0;
  }
  void TouchParameter(const char* id) override { log.push_back(std::string("touch ") + id); }
  void ReleaseParameter(const char* id) override { log.push_back(std::string("release ") + id); }
  void SetSignalLatency(int) override {}
  bool HandleParameterMouseDown(const char* id, uint32_t modifiers) override {
    log.push_back(std::string("mousedown ") + id + " " + std::to_string(modifiers));
    return takesPresses;
  }
  bool ResizeView(int w, int h) override {
    log.push_back("view " + std::to_string(w) + "x" + std::to_string(h));
    return true;
  }

  struct Posted {
    std::string id;
    double normalized;
  };
  std::vector<std::string> log;
  std::vector<Posted> posted;
  // When true, the host claims the press and the control must not act on it.
  bool takesPresses = false;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBundleResources(dorvant::kBundleID, DORVANT_TEST_RESOURCES_DIR);
    plug = std::make_unique<DORVANT>(iplug::InstanceInfo{});
    plug->SetHost(&host);
    plug->EffectInit(48000.f);
  }
  // The window closes before the plug-in goes, and the plug-in goes while its host and resource
  // registration still exist.
  void TearDown() override {
    if (plug) plug->CloseWindow();
    plug.reset();
    UnregisterBundleResources(dorvant::kBundleID);
  }

  // Opens the editor off-screen; the graphics object it made.
  IGraphics& Open() {
    // A member rather than a local, so the record outlives this call while the window is open.
    parent = ViewParent{};
    parent.backend = kViewParentOffscreen;
    EXPECT_NE(plug->OpenWindow(&parent), nullptr);
    IGraphics* ui = plug->GetUI();
    EXPECT_NE(ui, nullptr);
    // Drops whatever opening itself reported, so expected logs start with the test's own actions.
    host.log.clear();
    host.posted.clear();
    return *ui;
  }

  // The control bound to a parameter (the first one in the list).
  IControl* Control(int paramIdx) const {
    // Gives null when no editor is open or no control has the parameter; tests use that to show
    // that a control was left out.
    IGraphics* ui = plug->GetUI();
    for (int i = 0; ui && i < ui->NControls(); ++i) {
      if (ui->GetControl(i)->GetParamIdx() == paramIdx) return ui->GetControl(i);
    }
    return nullptr;
  }

  IBubbleControl* Bubble() const { return plug->GetUI()->GetBubbleControl(); }

  static IMouseMod Left(bool shift = false, bool control = false) {
    IMouseMod m;
    m.L = true;
    m.S = shift;
    m.C = control;
    return m;
  }
  void Press(IControl* c, const IMouseMod& mod = Left()) {
    plug->GetUI()->OnMouseDown(c->GetRECT().MW(), c->GetRECT().MH(), mod);
  }
  void Release(IControl* c) { plug->GetUI()->OnMouseUp(c->GetRECT().MW(), c->GetRECT().MH(), Left()); }
  void Click(IControl* c, const IMouseMod& mod = Left()) {
    Press(c, mod);
    Release(c);
  }
  // Sends the whole movement as one drag event, so the host sees one value change. Negative dY is
  // upwards. The release is sent at the control's centre, not where the drag ended.
  void Drag(IControl* c, float dX, float dY, const IMouseMod& mod = Left()) {
    Press(c, mod);
    plug->GetUI()->OnMouseDrag(c->GetRECT().MW() + dX, c->GetRECT().MH() + dY, dX, dY, mod);
    Release(c);
  }
  void Wheel(IControl* c, float d, const IMouseMod& mod = IMouseMod()) {
    plug->GetUI()->OnMouseWheel(c->GetRECT().MW(), c->GetRECT().MH(), mod, d);
  }

  RecordingHost host;
  std::unique_ptr<DORVANT> plug;
  ViewParent parent;
};

// A copy of the built resources with some files left out, registered as the bundle's.
class PartialResources {
 public:
  explicit PartialResources(const std::vector<std::string>& leaveOut) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dorvant-editor-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs a writable buffer. On failure
    // nothing is registered and the full resources stay in use.
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    for (const auto& entry : std::filesystem::directory_iterator(DORVANT_TEST_RESOURCES_DIR)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file()) continue;
      bool skip = false;
      // Names must match exactly, so each scale variant of an image has to be listed.
      for (const auto& out : leaveOut) skip = skip || name == out;
      if (!skip) std::filesystem::copy_file(entry.path(), dir / name);
    }
    RegisterBundleResources(dorvant::kBundleID, dir.c_str());
  }
  ~PartialResources() {
    // Puts the full directory back before deleting the copy, so the bundle id never points at a
    // removed directory.
    RegisterBundleResources(dorvant::kBundleID, DORVANT_TEST_RESOURCES_DIR);
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A second owner would delete the directory while the first still uses it.
  PartialResources(const PartialResources&) = delete;
  PartialResources& operator=(const PartialResources&) = delete;

  std::filesystem::path dir;
};

}  // namespace editortest
