/*
 * Hooks images, video clips, icons, image commands and audio into the layers below in one call.
 */
#include "media/image/connect.h"

#include "media/audio/audioclip.h"
#include "media/image/image.h"
#include "media/video/videoclip.h"

void media_connect_services() {
  QBImage::connectReader();
  QBVideoClip::connect();
  media_connect_icons();
  media_connect_image_services();
  media_connect_audio();
  media_connect_video();
}
