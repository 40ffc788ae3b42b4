// Loads the driver, prints what it says of itself, and writes the screen to a PNG file after each scene.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "examples/png.h"
#include "examples/scenes.h"
#include "platform/host/paintwren/draw/control.h"
#include "platform/host/system/probe.h"
#include "platform/host/system/screen.h"

namespace tessu::examples {
namespace {

using namespace host;

void print_information(const DriverInfo& info) {
  const DisplayMode& mode = info.modes[info.current_mode];
  const DeviceCaps& caps = info.caps;
  std::printf("%s: %s\n", info.name.c_str(), info.description.c_str());
  std::printf("  device %u revision %u, %d x %d in %zu modes, %zu kinds of format support\n", info.identifier.device_id,
              info.identifier.revision, mode.width, mode.height, info.modes.size(), info.formats.size());
  std::printf("  %u texture stages, %u lights, textures up to %u x %u\n\n", caps.texture_stage_count, caps.max_lights,
              caps.max_texture_width, caps.max_texture_height);
}

// Draws one scene in a context of its own, which goes away when the function returns, and saves
// the screen. A failure leaves as an exception, which run reports.
void show(const Driver& driver, const Scene& scene, const std::filesystem::path& folder) {
  Context context(driver, scene.options);
  context.begin_scene();
  scene.draw(context);
  context.end_scene();
  context.present();
  // Checked before the file is written, so a scene with a stopped draw gets no picture from this
  // run.
  if (!take_draw_faults().empty()) throw std::runtime_error("the processor stopped a draw");

  const std::string path = folder / (std::string(scene.name) + ".png");
  write_png(path, screen_image());
  std::printf("%-20s %s\n", path.c_str(), scene.description);
}

int run(const std::filesystem::path& folder) {
  // Names what is under way for the error message, and stays at start-up until the first scene
  // begins.
  const char* stage = "start-up";
  try {
    std::filesystem::create_directories(folder);
    reset_screen(SCREEN_WIDTH, SCREEN_HEIGHT);
    // One driver serves all the scenes and outlives each context that show builds on it.
    const Driver driver;
    print_information(driver.info());
    for (const Scene& scene : SCENES) {
      stage = scene.name;
      show(driver, scene, folder);
    }
  } catch (const std::exception& error) {
    // The first failure ends the run: later scenes are not drawn, while pictures already written
    // stay in the folder.
    std::fprintf(stderr, "tessu_gallery: %s: %s\n%s", stage, error.what(), take_debug_output().c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace tessu::examples

int main(int argc, char** argv) {
  // The folder is the one argument. With any other number of them, nothing is drawn and the exit
  // status is a failure.
  if (argc == 2) return tessu::examples::run(argv[1]);
  std::fprintf(stderr, "usage: tessu_gallery FOLDER\n");
  return EXIT_FAILURE;
}
