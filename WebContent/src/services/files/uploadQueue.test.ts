// Uploading several files against the simulated server: each file's own outcome.
import { describe, expect, it } from 'vitest'
import { USER, useSignedInSimulator } from '../../testing/signedInSimulator'
import { INVALID_NAME, uploadFiles, uploadProgress, type UploadEntry } from './uploadQueue'

const { sim, signIn, requests } = useSignedInSimulator()

describe('uploading chosen files', () => {
  it('stores each file in turn, names the one the server refuses and goes on with the rest', async () => {
    await signIn()
    // A folder of the second file's name makes the server refuse that file.
    sim.configureStorage(USER, { dirs: ['Docs', 'Docs/b.txt'] })
    const seen: UploadEntry[][] = []
    const files = [new File(['one'], 'a.txt'), new File(['two'], 'b.txt'), new File(['three'], 'c.txt'), new File(['x'], '..')]

    const result = await uploadFiles('/Docs/', files, (entries) => seen.push(entries))

    expect(result.map((entry) => [entry.name, entry.status])).toEqual([
      ['a.txt', 'done'],
      ['b.txt', 'failed'],
      ['c.txt', 'done'],
      ['..', 'failed'],
    ])
    expect(result[1]!.error).toMatch(/is a folder/)
    expect(result[3]!.error).toBe(INVALID_NAME)
    expect(sim.storage(USER)!.files).toMatchObject({ 'Docs/a.txt': 'one', 'Docs/c.txt': 'three' })
    // No request for the refused name, and every path has one separator.
    expect(requests().map((request) => /fileName="([^"]*)"/.exec(request)?.[1])).toEqual(['/Docs/a.txt', '/Docs/b.txt', '/Docs/c.txt'])
    // The progress moves file by file: a file is never shown done before its request answered.
    expect(seen.map((entries) => uploadProgress(entries).finished)).toEqual([0, 0, 1, 1, 2, 2, 3, 4])
    expect(seen[1]!.map((entry) => entry.status)).toEqual(['uploading', 'waiting', 'waiting', 'waiting'])
  })
})
