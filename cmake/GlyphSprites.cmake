# Draws the glyph sprites at build time (scripts/glyph_sprites.py, from the name
# list host/input/glyph_sprite_names.inc) and compiles the pictures into the
# host library, so that no picture is kept in the repository.
set(GLYPH_SPRITE_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/glyph_sprites.py)
set(GLYPH_SPRITE_NAMES ${PROJECT_SOURCE_DIR}/host/input/glyph_sprite_names.inc)
set(GLYPH_SPRITE_SOURCE ${CMAKE_BINARY_DIR}/generated/glyph_sprites/glyph_sprite_images.cpp)
add_custom_command(
  OUTPUT ${GLYPH_SPRITE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/glyph_sprites
  COMMAND ${Python3_EXECUTABLE} ${GLYPH_SPRITE_SCRIPT} ${GLYPH_SPRITE_NAMES} ${GLYPH_SPRITE_SOURCE}
  DEPENDS ${GLYPH_SPRITE_SCRIPT} ${GLYPH_SPRITE_NAMES}
  COMMENT "Drawing the glyph sprites"
  VERBATIM)
target_sources(qv_host PRIVATE ${GLYPH_SPRITE_SOURCE})
