// The editor record of the saved state: taken from the open editor, else the remembered size;
// a restore resizes an open editor or is remembered for the next opening.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EditorTestSupport.h"
#include "IPlugStructs.h"

using editortest::EditorTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Record(const iplug::IByteChunk& chunk) {
  return Bytes(chunk.GetData(), chunk.GetData() + std::min(chunk.Size(), 12));
}

// An oracle for the record: the three values in little-endian order.
Bytes Encode(int32_t w, int32_t h, float scale) {
  Bytes out(12);
  std::memcpy(out.data(), &w, 4);
  std::memcpy(out.data() + 4, &h, 4);
  std::memcpy(out.data() + 8, &scale, 4);
  return out;
}

iplug::IByteChunk Save(const DORVANT& plug) {
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  EXPECT_EQ(chunk.Size(), 108);
  return chunk;
}

iplug::IByteChunk WithRecord(iplug::IByteChunk chunk, int32_t w, int32_t h, float scale) {
  const Bytes record = Encode(w, h, scale);
  std::memcpy(chunk.GetData(), record.data(), 12);
  return chunk;
}

using EditorStateTest = EditorTest;

TEST_F(EditorStateTest, TheOpenEditorWritesItsOwnSizeAndScale) {
  EXPECT_EQ(Record(Save(*plug)), Bytes(12, 0));  // never opened

  iplug::igraphics::IGraphics& g = Open();
  EXPECT_EQ(Record(Save(*plug)), (Bytes{0xDB, 0x02, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}));

  g.Resize(731, 254, 1.5f);
  const Bytes scaled = Record(Save(*plug));
  EXPECT_EQ(Bytes(scaled.begin() + 8, scaled.end()), (Bytes{0x00, 0x00, 0xC0, 0x3F}));
  EXPECT_EQ(scaled, Encode(731, 254, 1.5f));

  // Closed: the remembered values.
  plug->CloseWindow();
  EXPECT_EQ(Record(Save(*plug)), Encode(731, 254, 1.5f));
}

TEST_F(EditorStateTest, ARestoreResizesTheOpenEditorWhenTheRecordIsWhole) {
  iplug::igraphics::IGraphics& g = Open();
  const iplug::IByteChunk saved = Save(*plug);

  struct Case {
    int32_t w, h;
    float scale;
    float expectScale;
    std::vector<std::string> hostLog;
  };
  const Case cases[] = {
      {731, 254, 1.5f, 1.5f, {"view 1096x381"}},
      {731, 254, 1.5f, 1.5f, {}},          // already that size: nothing
      {731, 254, 0.0f, 1.5f, {}},          // a zero leaves the size alone
      {0, 254, 1.0f, 1.5f, {}},
      {731, 254, 3.0f, 2.0f, {"view 1462x508"}},  // clamped
      {731, 254, 1.0f, 1.0f, {"view 731x254"}},
  };
  for (const Case& c : cases) {
    host.log.clear();
    plug->UnserializeState(WithRecord(saved, c.w, c.h, c.scale), 0);
    EXPECT_EQ(g.GetDrawScale(), c.expectScale) << c.scale;
    std::vector<std::string> views;
    for (const auto& line : host.log) {
      if (line.rfind("view ", 0) == 0) views.push_back(line);
    }
    EXPECT_EQ(views, c.hostLog) << c.scale;
  }
  EXPECT_EQ(plug->GetUI(), &g);  // resized, not reopened

  // Restoring what was just written leaves the size as it was.
  g.Resize(731, 254, 0.75f);
  host.log.clear();
  plug->UnserializeState(Save(*plug), 0);
  EXPECT_EQ(g.GetDrawScale(), 0.75f);
}

TEST_F(EditorStateTest, ARestoreWhileClosedIsAppliedAtTheNextOpening) {
  struct Case {
    int32_t w, h;
    float scale;
    int expectW;
    float expectScale;
  };
  const Case cases[] = {
      {731, 254, 1.5f, 731, 1.5f},
      {731, 254, 3.0f, 731, 2.0f},
      {2000, 254, 1.0f, 1462, 1.0f},
      {0, 0, 0.0f, 731, 1.0f},
  };
  const iplug::IByteChunk saved = Save(*plug);
  for (const Case& c : cases) {
    plug->UnserializeState(WithRecord(saved, c.w, c.h, c.scale), 0);
    // The remembered values are written back as restored until the editor opens.
    EXPECT_EQ(Record(Save(*plug)), Encode(c.w, c.h, c.scale));
    iplug::igraphics::IGraphics& g = Open();
    EXPECT_EQ(g.Width(), c.expectW);
    EXPECT_EQ(g.GetDrawScale(), c.expectScale);
    plug->CloseWindow();
  }
}

}  // namespace
