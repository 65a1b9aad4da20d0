// The mailboxes the user pinned as favourites, kept in the account preference
// "FavoriteMailboxesList". One list for the whole page: every mailbox tree
// shows and changes the same one. Reading and writing never raise.
import { readonly, ref } from 'vue'
import { buildFavoritesXml, parseFavoritesXml } from '../services/core/engine/mailboxes'
import { registerReset } from '../services/core/resetRegistry'
import { getTARNELClient, type TARNELClient } from '../services/core/tarnel'

const PREFERENCE = 'FavoriteMailboxesList'

const favorites = ref<string[]>([])
const loaded = ref(false)
const saving = ref(false)

function client(): TARNELClient | null {
  try {
    return getTARNELClient()
  } catch {
    return null
  }
}

async function loadFavorites(): Promise<string[]> {
  const tarnel = client()
  if (!tarnel) return []
  try {
    const { data } = await tarnel.request('prefsRead', { name: PREFERENCE })
    favorites.value = data.length ? parseFavoritesXml(data) : []
    loaded.value = true
    return [...favorites.value]
  } catch {
    return []
  }
}

async function saveFavoriteMailboxes(): Promise<boolean> {
  const tarnel = client()
  if (!tarnel) return false
  saving.value = true
  try {
    await tarnel.request('prefsStore', { body: buildFavoritesXml(favorites.value) })
    return true
  } catch {
    return false
  } finally {
    saving.value = false
  }
}

function isFavorite(path: string): boolean {
  return favorites.value.includes(path)
}

async function addFavorite(path: string): Promise<boolean> {
  if (isFavorite(path)) return true
  favorites.value = [...favorites.value, path]
  return saveFavoriteMailboxes()
}

async function removeFavorite(path: string): Promise<boolean> {
  if (!isFavorite(path)) return true
  favorites.value = favorites.value.filter((favorite) => favorite !== path)
  return saveFavoriteMailboxes()
}

function toggleFavorite(path: string): Promise<boolean> {
  return isFavorite(path) ? removeFavorite(path) : addFavorite(path)
}

function clearFavorites(): Promise<boolean> {
  favorites.value = []
  return saveFavoriteMailboxes()
}

async function handleMailboxRenamed(oldPath: string, newPath: string): Promise<boolean> {
  const index = favorites.value.indexOf(oldPath)
  if (index < 0) return true
  const next = [...favorites.value]
  next[index] = newPath
  favorites.value = next
  return saveFavoriteMailboxes()
}

function handleMailboxRemoved(path: string): Promise<boolean> {
  return removeFavorite(path)
}

// The next user of this page must not see this user's mailboxes.
registerReset('favoriteMailboxes', () => {
  favorites.value = []
  loaded.value = false
  saving.value = false
})

export function useFavoriteMailboxes() {
  return {
    favorites: readonly(favorites),
    loaded: readonly(loaded),
    saving: readonly(saving),
    loadFavorites,
    addFavorite,
    removeFavorite,
    toggleFavorite,
    isFavorite,
    clearFavorites,
    handleMailboxRenamed,
    handleMailboxRemoved,
  }
}
