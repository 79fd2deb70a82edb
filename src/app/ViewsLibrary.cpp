// Anchors the views library; the view classes are the rest of this folder.
