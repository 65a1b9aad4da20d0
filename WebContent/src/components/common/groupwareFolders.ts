// What the sidebar of the task lists and the notebooks shows.
export interface SidebarFolder {
  path: string
  name: string
  messages: number
}

/** The texts that differ between the views. */
export interface SidebarTexts {
  heading: string
  newFolder: string
  folderName: string
  renameTitle: string
  deleteTitle: string
  deleteConfirm: string
  subscribe: string
  itemType: string
}
