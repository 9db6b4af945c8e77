#include "media/image/connect.h"

#include "media/image/image.h"

void media_connect_services() {
  QBImage::connectReader();
  media_connect_icons();
  media_connect_image_services();
}
