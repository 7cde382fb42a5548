// The whole picture scene_view makes from its command line.
#pragma once

#include "scene_picture.h"
#include "view_request.h"

#include <string>

// Reads the scene, the underlay, the landmark image and the report that request names, and draws
// them: slices through the object's centre (or the --at point, or the -s slice) or projections.
// False with one message in *error when an input cannot be read or does not fit the others.
bool make_view(const ViewRequest &request, ScenePicture *picture, std::string *error);
