// The word that names a worker's part of an export.
#include "app/worker_part.h"

#include <gtest/gtest.h>

namespace sv {
namespace {

TEST(WorkerPart, APartArgumentReadsBackAndNothingElseDoes) {
    auto pictures = parsePartArgument(partArgument({"a b:c.mkv", false, 3, 600, 11079}));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->file, "a b:c.mkv");
    EXPECT_FALSE(pictures->sound);
    EXPECT_EQ(pictures->threads, 3);
    EXPECT_EQ(pictures->from, 600);
    EXPECT_EQ(pictures->to, 11079);
    auto sound = parsePartArgument(partArgument({"s.mp4", true, 1, 0, 600}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->file, "s.mp4");
    EXPECT_TRUE(sound->sound);
    EXPECT_EQ(sound->to, 600);
    for (const char* bad : {"", "queue:", "queue:1:0:600:", "queue:x:0:600:f", "queue:-1:0:600:f", "queue:0:0:600:f",
                            "queue:9999:0:600:f", "queue:1:f", "queue:1:600:600:f", "queue:1:-1:600:f", "queue:1:0:x:f",
                            "sound:0:600:", "sound:f", "sound:5:1:f", "video:0:600:1:f", "audio:f",
                            // a name in the export's folder, nowhere else
                            "queue:1:0:600:victim.txt/", "queue:1:0:600:../victim.txt", "queue:1:0:600:..",
                            "sound:0:600:/dev/full", "sound:0:600:..", "sound:0:600:.", "sound:0:600:../f"})
        EXPECT_FALSE(parsePartArgument(bad)) << bad;
}

}  // namespace
}  // namespace sv
